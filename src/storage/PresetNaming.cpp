#include "storage/PresetNaming.h"

#include <QCollator>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace ostrel {
namespace {

bool isTrimmedSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The "C" locale compares plain code units; the file manager's order needs
// a real collation, so fall back to English there.
QCollator nameCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// The first `count` user-perceived characters of text that together take at
// most `maximumBytes` in UTF-8.
QString firstCharacters(const QString& text, int count, int maximumBytes)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        if (text.left(next).toUtf8().size() > maximumBytes)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace

QString PresetNaming::trimmed(const QString& name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isTrimmedSpace(name[begin]))
        ++begin;
    while (end > begin && isTrimmedSpace(name[end - 1]))
        --end;
    return name.mid(begin, end - begin);
}

QString PresetNaming::fileBase(const QString& name)
{
    QString base = name;
    for (QChar unsafe : {QChar(u'/'), QChar(u':'), QChar(u'\\'), QChar(u'\0')})
        base.replace(unsafe, QLatin1Char('-'));
    base = base.trimmed();
    if (base.isEmpty())
        return QStringLiteral("Preset");
    const QString cut = firstCharacters(base, maximumFileBaseLength, maximumFileBaseBytes);
    // A single character longer than the byte bound leaves nothing to keep.
    return cut.isEmpty() ? QStringLiteral("Preset") : cut;
}

QString PresetNaming::numbered(const QString& name, int number)
{
    return name + QLatin1Char(' ') + QString::number(number);
}

void PresetNaming::sortByName(std::vector<Preset>& presets)
{
    const QCollator collator = nameCollator();
    std::stable_sort(presets.begin(), presets.end(), [&collator](const Preset& a, const Preset& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
}

} // namespace ostrel
