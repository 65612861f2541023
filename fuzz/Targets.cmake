# The fuzz targets: each is fuzz/<name>.cpp with its seed corpus in
# fuzz/corpus/<name>/ (fuzz/run.sh lists the same directories).
set(CALVANE_FUZZ_TARGETS url profile template formfile scramble multipart response)
