#!/usr/bin/env bash
# Builds the PACK and TXTP reader fuzz targets with clang's libFuzzer and
# AddressSanitizer and runs each for a while (default 60 seconds):
#   tools/fuzz/run-archives.sh [seconds]
# Work files go to ${TROVIKA_FUZZ_DIR:-build-fuzz/archives}.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
out=${TROVIKA_FUZZ_DIR:-build-fuzz/archives}
mkdir -p "$out/pack" "$out/txtp"

flags=(-std=c++20 -O1 -g -I. -fno-omit-frame-pointer)
reader_srcs=(base/HeaderTableFile.cpp base/File.cpp platform/files.cpp)
writer_srcs=(tools/PackArchiveWriter.cpp tools/TextPackageWriter.cpp tools/HeaderTableWriter.cpp
             base/File.cpp platform/files.cpp)

clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined \
    tools/fuzz/PackArchiveFuzz.cc base/PackArchive.cpp "${reader_srcs[@]}" -o "$out/pack-fuzz"
clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined \
    tools/fuzz/TextPackageFuzz.cc base/TextPackage.cpp "${reader_srcs[@]}" -o "$out/txtp-fuzz"
clang++ "${flags[@]}" tools/fuzz/SeedArchives.cc "${writer_srcs[@]}" -o "$out/seed-archives"
"$out/seed-archives" "$out/pack" "$out/txtp"

status=0
for target in pack txtp; do
    echo "== $target: $seconds s"
    "$out/$target-fuzz" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$out/$target-" "$out/$target" 2>&1 | tail -n 12 || status=1
done
exit $status
