# Sourced by the build scripts: CMake arguments that put ccache in front of the
# compiler when it is installed. Paths are hashed relative to the checkout, so
# another clone of the project (CI's, a worktree) reuses the same cache.
compiler_cache_args=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  compiler_cache_args=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
