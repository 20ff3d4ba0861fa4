// Owner of an XSQLDA (the client API's description of a statement's input
// or output columns) and of the data buffers its entries point to.
#pragma once

#include <ibase.h>

#include <memory>
#include <vector>

namespace platform {

class FbSqlda {
public:
    // Room for count entries (at least one, so describe calls always have
    // a descriptor to fill).
    explicit FbSqlda(int count = 1);
    FbSqlda(const FbSqlda&) = delete;
    FbSqlda& operator=(const FbSqlda&) = delete;

    XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(FMemory.get()); }
    // Entries allocated and entries the statement has.
    int Allocated() { return Get()->sqln; }
    int Count() { return Get()->sqld; }
    XSQLVAR& Var(int index) { return Get()->sqlvar[index]; }

    // Room for count entries; the contents are lost.
    void Resize(int count);
    // Gives every described entry a buffer sized for its type and an
    // indicator.
    void AllocateBuffers();
    // Gives entry index a buffer of size bytes (for input values whose type
    // the caller chose); the indicator stays.
    char* SetBuffer(int index, std::size_t size);

private:
    std::unique_ptr<unsigned char[]> FMemory;
    std::vector<std::vector<char>> FBuffers;
    std::vector<short> FIndicators;
};

} // namespace platform
