/*
 * Holds the process-wide lists of targets and words, which the constructors of static Registrar
 * and Dictionary objects fill and the driver reads from main.
 */
#include "FuzzRegistry.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace fuzz {

QList<std::pair<const char *, Target>> &registeredTargets()
{
    // A function-local static is built on first use, so registrations from other source files work
    // in whatever order their static objects are initialised; a list at namespace scope might not
    // exist yet.
    static QList<std::pair<const char *, Target>> list;
    return list;
}

QStringList &registeredWords()
{
    // Fragments every target's input is made of, before the targets add theirs.
    static QStringList list = {
        u"明天"_s, u"下午"_s, u"三点"_s, u"开会"_s, u"，"_s, u"。"_s, u"十二"_s, u"两"_s, u"二〇二六"_s,
        u"点"_s, u"半"_s, u"分钟"_s, u"提前"_s, u"周三"_s, u"号"_s, u"\u2063"_s, u"\n"_s, u"\r\n"_s,
        u" "_s, u"\t"_s, u"\u3000"_s, u"１２"_s, u"Ｚｏｏｍ"_s, u"："_s, u"～"_s, u"{"_s, u"}"_s,
        u"\""_s, u"["_s, u"]"_s, u"- [ ] "_s, u"# "_s, u"> "_s, u"```"_s, u"|"_s, u"!["_s, u"]("_s,
        u")"_s, u"👍🏽"_s, u"e\u0301"_s, u"\\"_s, u"$1"_s, u"(("_s, u"null"_s, u"0"_s, u"9999999999999999999999"_s,
    };
    return list;
}

Registrar::Registrar(const char *name, Target target)
{
    registeredTargets().append({name, std::move(target)});
}

Dictionary::Dictionary(std::initializer_list<const char16_t *> list)
{
    for (const char16_t *w : list)
        registeredWords().append(QString::fromUtf16(w));
}

} // namespace fuzz
