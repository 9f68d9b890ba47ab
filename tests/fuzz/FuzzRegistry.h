#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// Every core function that reads user text registers itself here; the driver
// feeds each one random, mutated and truncated inputs. A target only has to
// call the function and return: a crash, a hang past the time limit or a
// sanitizer report is the failure.
namespace fuzz {

using Target = std::function<void(const QString &input)>;

struct Registrar {
    Registrar(const char *name, Target target);
};

// Fragments that the generator joins into inputs; targets add their own
// vocabulary (patterns, keys, markers) so the inputs reach deep branches.
struct Dictionary {
    Dictionary(std::initializer_list<const char16_t *> words);
};

// What the registrations above collected, for the drivers.
QList<std::pair<const char *, Target>> &registeredTargets();
QStringList &registeredWords();

} // namespace fuzz

#define FUZZ_CONCAT_(a, b) a##b
#define FUZZ_CONCAT(a, b) FUZZ_CONCAT_(a, b)
#define FUZZ_TARGET(name)                                                                                      \
    static void FUZZ_CONCAT(fuzz_target_, name)(const QString &input);                                         \
    static fuzz::Registrar FUZZ_CONCAT(fuzz_registrar_, name)(#name, FUZZ_CONCAT(fuzz_target_, name));          \
    static void FUZZ_CONCAT(fuzz_target_, name)(const QString &input)
#define FUZZ_DICTIONARY(name, ...) static fuzz::Dictionary FUZZ_CONCAT(fuzz_dictionary_, name)({__VA_ARGS__})
