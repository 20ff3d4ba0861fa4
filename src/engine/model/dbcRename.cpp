// Renaming a filed object (ALTER DOMAIN ... TO): the structure files it
// under its new key, and what names it follows.
#include "engine/model/dbcModel.h"

namespace engine {

namespace {

bool UsesDomain(const TFldList& Items, const std::string& Name) {
    for (const TFldData* f : Items)
        if (f->DataType == dtDomain && f->DomainName == Name) return true;
    return false;
}

} // namespace

bool TCustomObjs::RenameDomain(TDmnData* Domain, const std::string& NewName) {
    if (!Domain || NewName.empty()) return false;
    const std::string oldName = Domain->Name;
    if (oldName == NewName) return true;
    auto& items = Domains.FItems;
    // The new key must be free; a domain that differs only in case counts as
    // the same where names ignore case.
    const auto taken = items.find(NewName);
    if (taken != items.end() && taken->second.get() != Domain) return false;
    auto pos = items.end();
    for (auto [it, end] = items.equal_range(oldName); it != end; ++it)
        if (it->second.get() == Domain) pos = it;
    if (pos == items.end()) return false;
    // The server keeps the name of a domain that procedure parameters use.
    for (const TPrcData* p : Procedures)
        if (UsesDomain(p->InParams, oldName) || UsesDomain(p->OutParams, oldName)) return false;

    auto node = items.extract(pos);
    Domain->SetName(NewName);
    node.key() = NewName;
    items.insert(std::move(node));
    // The index views the keys; the renamed one is a new key. Dependency
    // records name their object, so they follow by themselves.
    Domains.Reindex();

    // Columns of the domain's type, linked or not.
    for (const TTblData* t : Tables)
        for (TFldData* f : t->Fields)
            if (f->DataType == dtDomain && f->DomainName == oldName) f->DomainName = NewName;
    return true;
}

} // namespace engine
