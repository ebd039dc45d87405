#include "Engine.h"
#include <gtest/gtest.h>
