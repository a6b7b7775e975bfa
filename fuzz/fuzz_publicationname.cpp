// Publication names: no field holds the separator, the fields are what
// taking them off one by one with takeField gives, the formatted name of the
// fields parses back to them, and a date field reads the same both ways.

#include "FuzzCheck.h"
#include "base/Fields.h"
#include "store/PublicationName.h"

#include <QStringList>

namespace {

QStringList fieldsOf(const PublicationName &n)
{
    return {n.Id1, n.Id2, n.Id3, n.Country, n.Name1, n.StartD, n.EndD, n.CId, n.AddSort};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const PublicationName n = PublicationName::parse(name);
    const QStringList fields = fieldsOf(n);
    for (const QString &f : fields)
        FUZZ_CHECK(!f.contains(QLatin1Char('_')));
    if (name.size() > PublicationName::MaxLength)
        FUZZ_CHECK(fields.join(QString()).isEmpty());
    QString rest = name.size() > PublicationName::MaxLength ? QString() : name;
    const QString sep = QStringLiteral("_");
    for (const QString &f : fields)
        FUZZ_CHECK(takeField(rest, sep) == f);

    const QString formatted = n.fileName();
    if (formatted.size() <= PublicationName::MaxLength)
        FUZZ_CHECK(fieldsOf(PublicationName::parse(formatted)) == fields);

    for (const QString &f : {n.StartD, n.EndD}) {
        const QDate day = PublicationName::parseDay(f);
        if (day.isValid())
            FUZZ_CHECK(PublicationName::displayDate(f) == PublicationName::displayDate(day));
    }
    return 0;
}
