// Runs the FUZZ_TARGET registry under libFuzzer: the first byte of an input
// picks the target, the rest is the text, decoded as UTF-8 (malformed bytes
// become replacement characters, as text from outside would).
//
// With FUZZ_WRITE_DICT=<file> set, the words every target registered are
// written as a libFuzzer dictionary before fuzzing starts.
#include "FuzzRegistry.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

void writeDictionary(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const QString &word : std::as_const(fuzz::registeredWords())) {
        QByteArray escaped;
        for (char c : word.toUtf8()) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\')
                escaped += QByteArrayLiteral("\\x") + QByteArray::number(u, 16).rightJustified(2, '0');
            else
                escaped += c;
        }
        file.write("\"" + escaped + "\"\n");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (const char *path = std::getenv("FUZZ_WRITE_DICT"))
        writeDictionary(path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto &list = fuzz::registeredTargets();
    if (size == 0 || list.isEmpty())
        return 0;
    const auto &target = list.at(data[0] % list.size()).second;
    target(QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    return 0;
}
