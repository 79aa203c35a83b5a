'use strict';
// The application's script functions, called from C++ by name (IJSRuntime).
