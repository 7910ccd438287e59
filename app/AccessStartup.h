#pragma once

// At start-up, before any window: Access files in the working folder are
// offered for conversion into the program's own format.
namespace AccessStartup {

// True when there is nothing to convert, or the conversion went through (the
// program then starts normally). False when the user declined or the
// conversion failed, after saying why: the program then ends.
bool offerConversion();

} // namespace AccessStartup
