#pragma once

// Every window's global reference, for the windows that reach each other.
#include "catalogue/Unit14.h"
#include "catalogue/Unit4.h"
#include "catalogue/Unit5.h"
#include "map/Unit13.h"
#include "recipes/Unit6.h"
#include "sales/Unit3.h"
#include "signin/Unit1.h"
#include "signin/Unit16.h"
#include "signin/Unit2.h"
#include "staff/Unit15.h"
#include "staff/Unit7.h"
#include "staff/Unit8.h"
