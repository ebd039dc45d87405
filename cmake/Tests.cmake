add_library(dummy INTERFACE)
