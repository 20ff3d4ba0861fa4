// The parameters of a statement: one entry per distinct name in the order
// of first use, and one per bare "?" marker.
#pragma once

#include "platform/FbSqlParams.h"
#include "platform/FbValue.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class FbParam {
public:
    explicit FbParam(std::string name) : FName(std::move(name)) {}

    const std::string& Name() const { return FName; }

    FbValue Value;

    bool IsNull() const { return Value.IsNull(); }
    void Clear() { Value = FbValue(); }
    void SetString(std::string bytes) { Value = FbValue::String(std::move(bytes)); }
    void SetInteger(std::int64_t v) { Value = FbValue::Integer(v); }
    void SetDouble(double v) { Value = FbValue::Double(v); }
    void SetBlob(std::string bytes) { Value = FbValue::Blob(std::move(bytes)); }
    std::string AsString() const { return Value.AsString(); }

private:
    std::string FName;
};

class FbParams {
public:
    FbParams() = default;
    FbParams(const FbParams&) = delete;
    FbParams& operator=(const FbParams&) = delete;

    std::size_t Count() const { return FItems.size(); }
    FbParam& operator[](std::size_t index) { return *FItems.at(index); }
    const FbParam& operator[](std::size_t index) const { return *FItems.at(index); }

    // The parameter of that name (ASCII case ignored), or null.
    FbParam* Find(const std::string& name);
    // The parameter of that name; throws FbError when there is none.
    FbParam& ByName(const std::string& name);

    void Clear() { FItems.clear(); }
    FbParam& Add(const std::string& name);

    // Replaces the entries by those of the markers and returns, for each
    // marker, the index of its parameter.
    std::vector<std::size_t> Fill(const std::vector<std::string>& markers);

private:
    std::vector<std::unique_ptr<FbParam>> FItems;
};

} // namespace platform
