/*
 * Turns a reference between two objects into a pair of records that know each other.
 * LinkDependency first settles the two ends, replacing an object by its column where a column name
 * resolves, and drops repeated links. Only then does TDependLinker::Link create the records and
 * file one at each end.
 */
#include "engine/model/dbcClasses.h"

#include "engine/model/dbcObjs.h"

namespace engine {

// Creates the two records of one link; the only code that fills the lists.
struct TDependLinker {
    static TDependObj* Link(TObjs* Objs, TDbObj* A, TDbObj* B, std::int32_t Line,
                            std::int32_t Column, const std::string& FieldName) {
        auto forward = std::make_unique<TDependObj>(Objs);
        forward->Kind = B->Kind;
        forward->Obj = B;
        forward->Line = Line;
        forward->Column = Column;

        auto backward = std::make_unique<TDependObj>(Objs);
        backward->Kind = A->Kind;
        backward->Obj = A;
        backward->Line = Line;
        backward->Column = Column;

        TDependObj* d = A->DependsOn.Append(std::move(forward));
        TDependObj* u = B->UsedBy.Append(std::move(backward));
        // The lists own the records, so these are plain pointers; through them a record finds its
        // partner at the other end without a search.
        d->FMirror = u;
        u->FMirror = d;
        return d;
    }
};

namespace {

// The column of a table or view named Name; nullptr for other objects.
TFldData* ColumnOf(TDbObj* obj, const std::string& Name) {
    if (auto* table = dynamic_cast<TTblData*>(obj)) return table->FindField(Name);
    if (auto* view = dynamic_cast<TViwData*>(obj)) return view->FindField(Name);
    return nullptr;
}

} // namespace

TDependObj* LinkDependency(TObjs* Objs, TDbObj* A, TDbObj* B, std::int32_t Line,
                           std::int32_t Column, std::string FieldName) {
    if (A == nullptr || B == nullptr) return nullptr;

    if (!FieldName.empty()) {
        if (TFldData* column = ColumnOf(B, FieldName)) {
            B = column;
            FieldName.clear();
        } else if (auto* table = dynamic_cast<TTblData*>(A);
                   table != nullptr && (dynamic_cast<TCtrData*>(B) != nullptr ||
                                        dynamic_cast<TDmnData*>(B) != nullptr)) {
            // The table itself is linked as well as its column: table T using domain D for column
            // C records T to D here, then C to D below. The result is ignored because a second
            // column using D finds the first link already present.
            LinkDependency(Objs, A, B, Line, Column, {});
            if (TFldData* own = table->FindField(FieldName)) {
                A = own;
                FieldName.clear();
            }
        } else if (dynamic_cast<TPrcData*>(B) != nullptr) {
            // For a procedure the name is dropped and the link goes to the procedure as a whole.
            FieldName.clear();
        }
    }

    // A repeated reference adds nothing, so the record keeps the Line and Column of the first one.
    if (A->DependsOn.Find(B, FieldName) != nullptr) return nullptr;
    // A column reference that did not resolve records nothing.
    if (!FieldName.empty()) return nullptr;
    return TDependLinker::Link(Objs, A, B, Line, Column, FieldName);
}

} // namespace engine
