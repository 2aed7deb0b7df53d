#pragma once

// The front end's diagnostics whole, for code outside the front end: source locations and the
// file list (location.hpp), the diagnostic record (diagnostic.hpp) and the front-end context
// (context.hpp). Inside quillet/, each file includes the one it needs.

#include "quillet/context.hpp"
#include "quillet/diagnostic.hpp"
#include "quillet/location.hpp"
