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

QString firstCharacters(const QString& text, int count)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        end = graphemes.toNextBoundary();
        if (end < 0)
            return text;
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
    return firstCharacters(base, maximumFileBaseLength);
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
