#pragma once

// Colour schemes of the skinned panels and buttons: six panel schemes (0 to 5)
// and twelve button schemes (0 to 11). Scheme 0 is the custom scheme, taken
// from the colour lists of the options; scheme 5 is rose, used for errors.

#include <QColor>
#include <vector>

namespace support {

inline constexpr int kPanelSchemeCount = 6;
inline constexpr int kButtonSchemeCount = 12;
inline constexpr int kRoseScheme = 5;

struct TPanelColors {
    QColor Top;
    QColor Bottom;
    QColor Text;
};

struct TButtonColors {
    QColor Top;
    QColor Bottom;
    QColor Border;
    QColor Text;
};

// A Windows colour value (0x00BBGGRR) as a colour.
QColor WinColor(unsigned Value);

// The colours of a scheme; numbers out of range give scheme 4. The custom
// scheme uses the first colours of Custom when it has them.
TPanelColors PanelScheme(int Scheme, const std::vector<QColor>& Custom = {});
TButtonColors ButtonScheme(int Scheme, const std::vector<QColor>& Custom = {});

} // namespace support
