// qpsfx create: the entry names checked before anything is packed.
#pragma once

#include <vector>

#include "tools/qpsfx/source_collector.h"

// Refuses names the stub cannot write and names that come twice; warns about
// names that only Windows takes for the same file, and about names beyond ASCII.
void CheckNames(const std::vector<Source>& sources);
