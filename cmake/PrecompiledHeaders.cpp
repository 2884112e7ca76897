// The precompiled headers of a build are made beside this empty unit (cmake/Kivo.cmake).
