// Windows of this subsystem live here.
