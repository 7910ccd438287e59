#pragma once

// How a column's values are read, shown and converted: taken from the
// column's declared type, or from its first value when it has none.
enum class FieldType { Integer, Float, Text, Date, Blob };
