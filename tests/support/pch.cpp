// Compiles the precompiled header the tests share.
