// A writer that reaches above its folder: the inclusion check refuses it.
#pragma once

#include <string>

#include "model/json.h"
#include "print/mise_en_page.h"
