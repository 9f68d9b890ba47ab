#include "FuzzRegistry.h"

#include "command/TextNormalizer.h"

#include <cstdlib>

using namespace halvero;

FUZZ_DICTIONARY(numerals, u"一百零五", u"十", u"百", u"千", u"零", u"〇", u"時", u"點", u"个半小时", u"刻", u"提前十五");

FUZZ_TARGET(TextNormalizer)
{
    const QString normalized = TextNormalizer::basic(input);
    if (TextNormalizer::basic(normalized) != normalized)
        std::abort(); // basic must be idempotent
    TextNormalizer::convertNumerals(normalized);
    ChineseNumber::parse(input);
    TextScanner scanner{normalized};
    scanner.consume(QStringLiteral("(\\d+)点(半)?"));
    scanner.consume(input); // user text as a pattern: invalid ones never match
    scanner.residualSegments();
}
