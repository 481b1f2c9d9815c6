#include "web/sharetoken.h"

#include <QRandomGenerator>

namespace korvi {

QByteArray randomToken()
{
    // QRandomGenerator::system() reads the operating system's cryptographically safe source.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

ShareTokens ShareTokens::generate()
{
    ShareTokens tokens{randomToken(), randomToken()};
    while (tokens.survey == tokens.view) // 2^-128; kept so the two links can never be the same
        tokens.survey = randomToken();
    return tokens;
}

bool tokenEquals(QByteArrayView given, QByteArrayView known)
{
    if (known.isEmpty() || given.size() != known.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < known.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ known[i]);
    return diff == 0;
}

} // namespace korvi
