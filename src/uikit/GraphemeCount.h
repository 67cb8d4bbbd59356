#pragma once
// User-perceived characters, not UTF-16 units: "é" written as e + accent, a
// flag or a family emoji each count once.

#include <QString>

namespace ostrel {

int graphemeCount(const QString& text);

} // namespace ostrel
