/*
 * Matches names against masks without regard to case, and recognises the extensions to skip.
 */
#include "base/FtpMask.h"

namespace FtpMask {

bool matches(const QString &maskIn, const QString &nameIn)
{
    const QString mask = maskIn.toLower();
    const QString name = nameIn.toLower();
    // Taken as a special case because the general matching would demand a dot and refuse "readme".
    if (mask == QLatin1String("*.*"))
        return true;
    // Iterative glob with one backtrack point: linear in practice, no recursion.
    int m = 0, n = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == QLatin1Char('?') || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // For "*ab" and "aab", the star first takes nothing, fails at the second "a", then
            // takes one "a" and succeeds.
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the name match nothing, so "a*" accepts "a".
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

bool isIgnoredExtension(const QString &name)
{
    return name.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".ftp"), Qt::CaseInsensitive);
}

} // namespace FtpMask
