# Set-up, build and test in one place. Run as root on a fresh Debian machine and
# "make deps" installs whatever is missing; otherwise it prints the apt-get line.

BUILD          ?= build
BUILD_SANITIZE ?= build-sanitize
BUILD_BENCH    ?= build-bench
BUILD_FUZZ     ?= build-fuzz
FUZZ_SECONDS   ?= 60
JOBS           ?= $(shell nproc)
CMAKE_FLAGS    ?=
# ccache keeps rebuilds short where it is installed.
LAUNCHER        = $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

PACKAGES := cmake g++ make ccache libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libfmt-dev \
            nlohmann-json3-dev libgdal-dev \
            qt6-base-dev libqt6gui6 fonts-dejavu-core
# TarvisApp: Qt 6 Widgets; libqt6gui6 carries the platform plugins (xcb for a
# desktop, offscreen for the tests and --screenshot), DejaVu the fonts they draw.
# Only the benchmarks need these (OpenCV as the imaging layer's peer).
BENCH_PACKAGES := libopencv-dev

.PHONY: all deps configure build demo test test-sanitize bench fuzz package format clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -z "$$missing" ]; then exit 0; fi; \
	if [ "$$(id -u)" = 0 ]; then \
	  echo "Installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	else \
	  echo "Missing packages:$$missing"; \
	  echo "Run: sudo apt-get install -y$$missing"; \
	  exit 1; \
	fi

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

DEMO   = $(abspath $(BUILD))/demo
TARVIS = $(abspath $(BUILD))/app/tarvis

# The main job on the bundled sample data: check the files, then fit the measured
# crosses of a scanned photo (pixels) to its reseau (mm) and find the blunder;
# orient that photo in its project from the crosses and convert points measured on it;
# the road from a scanned film to an orthophoto (reseau, define, rectify); then
# rectify one facade photo, mosaic both and measure the targets in them; define the
# facade by lines; georeference the aerial photo without a project.
demo: build
	cd examples && ../$(BUILD)/app/tarvis check Tarvis.cam reseau_5x5.res Tarvis.dres scan_crosses.imo
	@echo
	cd examples && ../$(BUILD)/app/tarvis fit scan_crosses.imo reseau_5x5.res --type auto --reject
	@echo
	@# Rectification on a copy of the facade project in the build folder, so that the
	@# orthophoto records go there and examples/ stays as it is.
	rm -rf $(DEMO) && mkdir -p $(DEMO)
	@# The interior orientation of the scanned photo, on a copy of its project: the bad
	@# cross goes, the transformations are saved; then a point measured on the scan in mm.
	cp examples/scan.pro examples/reseau_5x5.res examples/Tarvis.cam examples/scan_crosses.imo \
	  examples/scan_points.imo $(DEMO)/
	cd $(DEMO) && $(TARVIS) reseau scan.pro --photo 1 --crosses scan_crosses.imo --limit 0.02
	@echo
	cd $(DEMO) && $(TARVIS) info scan.pro
	@echo
	cd $(DEMO) && $(TARVIS) convert scan.pro --photo 1 --from pixel --to corrected scan_points.imo
	@echo
	@# From a scan to an orthophoto: the scanned film's interior orientation from its crosses
	@# (the bad one goes), a rectification from the ground targets measured on the scan, the
	@# orthophoto of the picture area, and how far the targets lie from their coordinates in it.
	cp examples/film.pro examples/film.jpg examples/film_crosses.imo examples/film_targets.imo \
	  examples/aerial_targets.coo $(DEMO)/
	cd $(DEMO) && $(TARVIS) reseau film.pro --photo 1 --crosses film_crosses.imo --type affine --limit 0
	@echo
	cd $(DEMO) && $(TARVIS) define film.pro --photo 1 --image-points film_targets.imo \
	  --control aerial_targets.coo --region 265,367,1068,964 --name Ground
	@echo
	cd $(DEMO) && $(TARVIS) rectify film.pro --photo 1 --pixel-size 0.5 --crs EPSG:25832 -o film_ortho.tif
	@echo
	cd $(DEMO) && $(TARVIS) targets film_ortho.tif aerial_targets.coo --window 2 --limit 0.5
	@echo
	cp examples/facade.pro examples/facade_left.jpg examples/facade_right.jpg examples/facade_targets.coo $(DEMO)/
	cd $(DEMO) && $(TARVIS) rectify facade.pro --photo 1 --pixel-size 0.02 -o facade_left.tif
	@echo
	cd $(DEMO) && $(TARVIS) mosaic facade.pro --photos 1,2 --pixel-size 0.02 -o facade_mosaic.tif
	@echo
	@# How far the known targets lie from their object positions in the written rasters.
	cd $(DEMO) && $(TARVIS) targets facade_left.tif facade_targets.coo --limit 0.06
	@echo
	cd $(DEMO) && $(TARVIS) targets facade_mosaic.tif facade_targets.coo --limit 0.06
	@echo
	@echo "Orthophotos: $(DEMO)/facade_left.tif and $(DEMO)/facade_mosaic.tif (world files beside them),"
	@echo "recorded in $(DEMO)/facade.pro"
	@echo
	@# The facade defined by lines instead (two pairs of parallel edges and one length), on a
	@# copy of its project, rectified and checked against the targets.
	cp examples/facade.pro $(DEMO)/facade_lines.pro
	cp examples/facade_left_targets.imo examples/facade_left_lines.txt $(DEMO)/
	cd $(DEMO) && $(TARVIS) define facade_lines.pro --photo 1 --image-points facade_left_targets.imo \
	  --lines facade_left_lines.txt --name "Facade by lines"
	@echo
	cd $(DEMO) && $(TARVIS) rectify facade_lines.pro --photo 1 --trafo 2 --pixel-size 0.02 -o facade_lines.tif
	@echo
	cd $(DEMO) && $(TARVIS) targets facade_lines.tif facade_targets.coo --limit 0.06
	@echo
	@# The aerial photo georeferenced from a ground control point file, without a project.
	cp examples/aerial.jpg examples/aerial.points $(DEMO)/
	cd $(DEMO) && $(TARVIS) georef aerial.jpg --gcp aerial.points -o aerial_georef.tif
	@echo
	cd $(DEMO) && $(TARVIS) targets aerial_georef.tif aerial_targets.coo --window 2 --limit 0.5
	@echo
	@echo "From the scan: $(DEMO)/film_ortho.tif (recorded in $(DEMO)/film.pro); by lines:"
	@echo "$(DEMO)/facade_lines.tif; georeferenced: $(DEMO)/aerial_georef.tif"

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(BUILD_SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DTARVIS_SANITIZE=ON $(LAUNCHER) $(CMAKE_FLAGS)
	cmake --build $(BUILD_SANITIZE) -j $(JOBS)
	cd $(BUILD_SANITIZE) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# A .deb of the program, both libraries, their headers, CMake package and
# pkg-config files (CPack); written to $(BUILD)/tarvis_<version>_<arch>.deb.
package: build
	cmake --build $(BUILD) --target package

bench: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(BENCH_PACKAGES)"
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DTARVIS_BENCH=ON $(LAUNCHER) $(CMAKE_FLAGS)
	cmake --build $(BUILD_BENCH) -j $(JOBS) --target tarvis_bench
	$(BUILD_BENCH)/bench/tarvis_bench

# The fuzz targets of the readers (fuzz/) with clang, libFuzzer and the sanitizers,
# each run for FUZZ_SECONDS; findings are left in $(BUILD_FUZZ)/fuzz-work/<target>/.
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_FLAGS    := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer

fuzz:
	@$(MAKE) --no-print-directory deps PACKAGES="$(FUZZ_PACKAGES)"
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTARVIS_FUZZ=ON \
	  -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined \
	  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined $(LAUNCHER) $(CMAKE_FLAGS)
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_targets
	fuzz/run-fuzz.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD_SANITIZE) $(BUILD_BENCH) $(BUILD_FUZZ)
