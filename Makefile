# The two commands: `make run` starts the launcher from a demo medium, `make test`
# runs every test. Both install what is missing and build first. CMake does the
# building; this file only names the steps.
BUILD ?= build
SANITIZED ?= build-sanitized
WINDOWS_BUILD ?= build-win
# make run PLATFORM=windows shows SETUP.EXE under Wine instead.
PLATFORM ?= linux
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory

FUZZ_SECONDS ?= 600

.PHONY: run test build windows medium preview kit editor edit bench fuzz clean

# With no display, make run shows the launcher on a private X server.
ifeq ($(DISPLAY),)
RUN_DISPLAY := display
endif

ifeq ($(PLATFORM),windows)
run:
	@./scripts/deps.sh build windows wine $(RUN_DISPLAY)
	@./scripts/windows.sh $(WINDOWS_BUILD)
	@./scripts/run.sh $(WINDOWS_BUILD) windows
else
run:
	@./scripts/deps.sh build $(RUN_DISPLAY)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSETUP_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) --target SETUP -j$(JOBS)
	@./scripts/run.sh $(BUILD)
endif

test:
	@./scripts/deps.sh build display windows wine medium fuzz editor test
	@$(MAKE) build
	@cmake -S . -B $(SANITIZED) -DCMAKE_BUILD_TYPE=Debug -DSETUP_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZED) -j$(JOBS)
	@echo "== tests, optimised build"
	@cd $(BUILD) && ctest --output-on-failure
	@echo "== tests, AddressSanitizer and UndefinedBehaviorSanitizer build"
	@cd $(SANITIZED) && ctest --output-on-failure
	@echo "== SETUP.EXE, cross-built, under Wine"
	@./scripts/windows.sh $(WINDOWS_BUILD)
	@./scripts/wine-tests.sh $(BUILD) $(WINDOWS_BUILD)
	@echo "== the timing-sensitive suites again, one core kept busy"
	@./scripts/loaded.sh $(BUILD)/tests/integration_tests \
	  --gtest_filter='*DragIT*:OwnMoveIT.*:GrowInIT.*:*StackingIT*:Layouts/*'
	@./scripts/loaded.sh ./scripts/wine-tests.sh $(BUILD) $(WINDOWS_BUILD) \
	  --gtest_filter='Desktops/WineDragIT.*'
	@echo "== the medium, built, read back and started"
	@WINEPREFIX=$$(./scripts/wine-prefix.sh $(WINDOWS_BUILD)) WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) \
	  $(BUILD)/tests/medium_tests
	@echo "== the layout editor page, in Chromium, Firefox ESR and WebKitGTK"
	@./scripts/editor.sh
	@cd editor && MEDIUM_CHECK=$(abspath $(BUILD))/medium_check BUILD=$(BUILD) node --test tests/
	@echo "== picture readers, fuzzed briefly (make fuzz runs a long campaign)"
	@./scripts/fuzz.sh 20

# SETUP.EXE for 32-bit Windows, cross-built into $(WINDOWS_BUILD).
windows:
	@./scripts/deps.sh build windows
	@./scripts/windows.sh $(WINDOWS_BUILD)

# A long fuzzing campaign of each picture reader: FUZZ_SECONDS each.
fuzz:
	@./scripts/deps.sh build fuzz
	@./scripts/fuzz.sh $(FUZZ_SECONDS)

# A product's medium (folder and ISO image) in build-medium/; a publisher's inputs as
# INSTALLER=... COMPANY=... PRODUCT=... VERSION=... ARTWORK=... ARTWORK2X=... NOTICE=... ICON=...
# URL=... LABEL=..., or LAYOUT=... and CONTENT=... for their own window and buttons, or
# DEMO=1 for the demo's medium with its stand-in installer. make preview LAYOUT=...
# ARTWORK=... [ARTWORK2X=...] CONTENT=... runs the same checks and writes the previews
# alone, in about a second.
# The inputs reach the script through its environment exactly as typed: taken with
# $(value ...), a `$` in them is not make's, and no shell reads them again.
MEDIUM_INPUTS := DEMO INSTALLER COMPANY PRODUCT VERSION ARTWORK ARTWORK2X NOTICE ICON URL LABEL \
                 LAYOUT CONTENT SIGN_CERT SIGN_KEY SIGN_PKCS12 SIGN_PASSWORD SIGN_TIMESTAMP
$(foreach v,$(MEDIUM_INPUTS),$(eval override $(v) := $$(value $(v))))
ifneq ($(filter medium preview,$(MAKECMDGOALS)),)
export $(MEDIUM_INPUTS)
endif
medium:
	@./scripts/deps.sh build windows medium
	@[ -f $(BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSETUP_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) --target medium_check setup_pack -j$(JOBS)
	@./scripts/medium.sh

# The checks alone, from the build folder as it stands (configured once if new).
preview:
	@./scripts/deps.sh build preview
	@[ -f $(BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSETUP_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) --target medium_check -j$(JOBS) >$(BUILD)/medium_check.log 2>&1 || \
	  { cat $(BUILD)/medium_check.log; exit 1; }
	@PREVIEW=1 ./scripts/medium.sh

# The publisher's kit, build-kit/setup-kit-VERSION.tar.gz: the launchers as built, the
# builder (setup-builder), the example kit, the editor page and the guide; it makes a
# medium on a machine with none of the build's tools.
kit:
	@./scripts/deps.sh build windows medium editor
	@[ -f $(BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSETUP_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) --target medium_check setup_pack -j$(JOBS)
	@./scripts/kit.sh $(BUILD)

# The layout editor: one HTML file, build-editor/layout-editor.html, that works opened
# from disk; make edit builds it and hands it to the desktop's opener.
editor:
	@./scripts/deps.sh editor
	@./scripts/editor.sh

edit: editor
	@echo "the layout editor: $(abspath build-editor/layout-editor.html)"
	@command -v xdg-open >/dev/null && xdg-open $(abspath build-editor/layout-editor.html) || true

bench:
	@./scripts/deps.sh build display windows wine editor test
	@$(MAKE) build
	@./scripts/windows.sh $(WINDOWS_BUILD)
	@WINDOWS_BUILD=$(WINDOWS_BUILD) ./bench/bench.sh $(BUILD)
	@./bench/remote.sh $(BUILD)
	@./scripts/deps.sh medium
	@./bench/medium.sh
	@./scripts/editor.sh >/dev/null
	@node bench/editor.mjs build-editor/layout-editor.html

# Everything, tests and benchmarks included (make test and make bench use it).
build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSETUP_TESTS=ON >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

clean:
	rm -rf $(BUILD) $(SANITIZED) $(WINDOWS_BUILD) build-fuzz build-medium build-old-linux build-editor \
	  build-launchers build-kit
