/*
 * Sizes an XSQLDA and the buffers its entries point to. The caller first makes room with Resize,
 * then lets a describe call fill in the entries, then calls AllocateBuffers; SetBuffer can
 * afterwards replace a single buffer.
 */
#include "platform/FbSqlda.h"

namespace platform {

FbSqlda::FbSqlda(int count) {
    Resize(count);
}

void FbSqlda::Resize(int count) {
    if (count < 1) count = 1;
    // XSQLDA already holds one XSQLVAR, so only count - 1 more are added.
    const std::size_t size = sizeof(XSQLDA) + static_cast<std::size_t>(count - 1) * sizeof(XSQLVAR);
    FMemory = std::make_unique<unsigned char[]>(size);
    Get()->version = SQLDA_VERSION1;
    Get()->sqln = static_cast<ISC_SHORT>(count);
    FBuffers.clear();
    FIndicators.clear();
}

void FbSqlda::AllocateBuffers() {
    const int n = Count();
    FBuffers.assign(static_cast<std::size_t>(n), {});
    FIndicators.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = Var(i);
        std::size_t size = static_cast<std::size_t>(v.sqllen);
        // The low bit of sqltype only marks a nullable column. A VARCHAR carries its length in
        // front of the text: sqllen 10 needs 12 bytes.
        if ((v.sqltype & ~1) == SQL_VARYING) size += sizeof(short);
        if (size == 0) size = 1;
        FBuffers[static_cast<std::size_t>(i)].assign(size, 0);
        v.sqldata = FBuffers[static_cast<std::size_t>(i)].data();
        v.sqlind = &FIndicators[static_cast<std::size_t>(i)];
    }
}

char* FbSqlda::SetBuffer(int index, std::size_t size) {
    // Throws std::out_of_range unless AllocateBuffers has made an entry for this index.
    auto& buffer = FBuffers.at(static_cast<std::size_t>(index));
    buffer.assign(size == 0 ? 1 : size, 0);
    Var(index).sqldata = buffer.data();
    return buffer.data();
}

} // namespace platform
