#pragma once

#include "knowledge/KnowledgeDoc.h"

#include <QList>

namespace halvero {

// A year of made-up records for measuring the universe and for showing it
// without the user's data: minutes, ideas, free notes and meeting series in
// a fixed mix, their bodies drawn from a fixed list of words. The same seed
// always gives the same records.
namespace KnowledgeDemo {

// Dated between 2 January and 30 December of the year (UTC), away from the
// year's edges in every time zone.
QList<KnowledgeDoc> records(int year, int count = 1000, quint64 seed = 1);

} // namespace KnowledgeDemo
} // namespace halvero
