/*
 * Runs each registered target in turn and prints how long it took. In each round it either joins
 * dictionary words and single characters into a new input or mutates the previous one, then hands
 * it to the target. The words and targets come from registries that static objects fill before
 * main starts. A target fails by aborting, which ends the whole process.
 */
#include "FuzzRegistry.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

using namespace Qt::StringLiterals;

namespace fuzz {

namespace {

const QStringList &words()
{
    return registeredWords();
}

QString randomInput(std::mt19937 &rng)
{
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> kind(0, 9);
    const QStringList &dict = words();
    // The registry starts with words of its own, so size() - 1 is not negative here.
    std::uniform_int_distribution<qsizetype> pick(0, dict.size() - 1);
    QString out;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        const int k = kind(rng);
        // Of ten equally likely kinds, 0 to 6 take a word, so about 70% of the pieces are words
        // and each other kind gets 10%.
        if (k < 7) {
            out += dict.at(pick(rng));
        } else if (k == 7) {
            // Any UTF-16 code unit, lone surrogates included.
            out += QChar(char16_t(std::uniform_int_distribution<int>(0, 0xFFFF)(rng)));
        } else if (k == 8) {
            out += QChar(char16_t(std::uniform_int_distribution<int>(0x4E00, 0x9FA5)(rng)));
        } else {
            out += QChar(char16_t(std::uniform_int_distribution<int>(0x20, 0x7E)(rng)));
        }
    }
    return out;
}

QString mutate(QString s, std::mt19937 &rng)
{
    if (s.isEmpty())
        return s;
    // The upper bound is the last index, so truncation drops at least one unit.
    std::uniform_int_distribution<qsizetype> at(0, s.size() - 1);
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
    case 0: return s.left(at(rng)); // truncated
    case 1: s.remove(at(rng), 1); return s;
    case 2: return s + s; // repeated
    default: s.insert(at(rng), words().at(std::uniform_int_distribution<qsizetype>(0, words().size() - 1)(rng))); return s;
    }
}

} // namespace

} // namespace fuzz

int main()
{
    const char *seedText = std::getenv("FUZZ_SEED");
    const char *roundsText = std::getenv("FUZZ_ROUNDS");
    const unsigned seed = seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : 20261216u;
    const int rounds = roundsText ? std::atoi(roundsText) : 3000;

    int failures = 0;
    for (const auto &[name, target] : fuzz::registeredTargets()) {
        // Seeding afresh for each target keeps its inputs independent of the targets run before
        // it.
        std::mt19937 rng(seed);
        QElapsedTimer timer;
        timer.start();
        QString previous;
        for (int i = 0; i < rounds; ++i) {
            // Rounds 2, 5, 8 and so on mutate the input of the round before, which is itself
            // always a fresh random one.
            QString input = (i % 3 == 2) ? fuzz::mutate(previous, rng) : fuzz::randomInput(rng);
            target(input);
            previous = input;
        }
        std::printf("fuzz %-32s %6d inputs in %lld ms\n", name, rounds, static_cast<long long>(timer.elapsed()));
    }
    std::printf("%zu passed, %d failed\n", size_t(fuzz::registeredTargets().size()), failures);
    return failures == 0 ? 0 : 1;
}
