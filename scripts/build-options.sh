# Sourced by scripts/test and scripts/package: the options every build folder of the project
# is configured with. A warning in our own code fails the build; ccache, where installed,
# shortens rebuilds.
build_options=(-DKIVO_WARNINGS_AS_ERRORS="${KIVO_WARNINGS_AS_ERRORS:-ON}" -DKIVO_TESTS=ON)
if command -v ccache >/dev/null; then
  build_options+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
