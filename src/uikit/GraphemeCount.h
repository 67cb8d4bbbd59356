#pragma once
// User-perceived characters, not UTF-16 units: "é" written as e + accent, a
// flag or a family emoji each count once.

#include <QString>

namespace ostrel {

int graphemeCount(const QString& text);
// The first `limit` user-perceived characters of `text` (all of it when it
// has no more); a cluster is never split.
QString leadingGraphemes(const QString& text, int limit);

} // namespace ostrel
