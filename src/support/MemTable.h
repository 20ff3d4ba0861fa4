#pragma once

// A small in-memory table of rows, with the open state and the "controls disabled" switch
// that views of the table observe.

#include <functional>
#include <utility>
#include <vector>

namespace support {

template <class Row> class TMemTable {
public:
    std::vector<Row> Rows;
    // Called after each change of the rows while controls are enabled.
    std::function<void()> OnDataChange;

    void Open() { Active = true; }
    void Close() { Active = false; }
    bool IsOpen() const { return Active; }

    void DisableControls() { ++DisabledCount; }
    void EnableControls() {
        if (DisabledCount > 0 && --DisabledCount == 0) Changed();
    }
    bool ControlsDisabled() const { return DisabledCount > 0; }

    void Append(Row R) {
        Rows.push_back(std::move(R));
        Changed();
    }
    void DeleteFirst() {
        if (Rows.empty()) return;
        Rows.erase(Rows.begin());
        Changed();
    }

private:
    bool Active = false;
    int DisabledCount = 0;

    void Changed() {
        if (!ControlsDisabled() && OnDataChange) OnDataChange();
    }
};

// Opens Table if closed and deletes all its rows from the first, with controls switched off
// during the deletion when DisableControls is set (one change notice at the end).
template <class Row> void EmptyMemTable(TMemTable<Row>& Table, bool DisableControls) {
    if (!Table.IsOpen()) Table.Open();
    if (Table.Rows.empty()) return;
    struct ControlsOff {
        TMemTable<Row>* T;
        ~ControlsOff() {
            if (T) T->EnableControls();
        }
    } Guard{DisableControls ? &Table : nullptr};
    if (DisableControls) Table.DisableControls();
    while (!Table.Rows.empty())
        Table.DeleteFirst();
}

} // namespace support
