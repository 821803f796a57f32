// The page's interface to velkor-sim's WebAssembly module, listed once. web_api.h declares
// the functions and the two enumerations from these lists; the build exports the functions
// and starts velkor.js with the flags and parts by their page names (VELKOR_FLAGS and
// VELKOR_PARTS, which web/src/worker.js takes), both written from this file
// (tools/web/CMakeLists.txt). The file holds nothing but the lists, one entry a line, so
// that the build can read them as they stand.
#pragma once

// The functions: X(result type, name, parameters). What each does is said in web_api.h.
#define VELKOR_FOR_EACH_WEB_FUNCTION(X)                                                            \
    X(char*, velkor_alloc, (size_t size))                                                          \
    X(void, velkor_free, (char* buffer))                                                           \
    X(int32_t, velkor_run, (const char* text, size_t size, const char* sourceName, int32_t flags)) \
    X(int32_t, velkor_redraw, (int32_t axis, double from, double to, double width))                \
    X(int32_t, velkor_check_plan, (const char* text, size_t size, const char* sourceName))         \
    X(int32_t, velkor_check_runs, (uint32_t first, uint32_t count))                                \
    X(int32_t, velkor_check_report, (const char* results, size_t size))                            \
    X(int32_t, velkor_check_show, (uint32_t run))                                                  \
    X(int32_t, velkor_check_fix, (uint32_t finding))                                               \
    X(const char*, velkor_part, (int32_t part))                                                    \
    X(size_t, velkor_part_size, (int32_t part))

// What a run makes besides its result and account: X(name in C, name in the page, value).
#define VELKOR_FOR_EACH_RUN_FLAG(X)                                                       \
    X(kVelkorChart, chart, 1)         /* the chart SVG, its scale and the track items' */ \
                                      /* places */                                        \
    X(kVelkorTrace, trace, 2)         /* the trace CSV */                                 \
    X(kVelkorRecording, recording, 4) /* the recording, a call script */                  \
    X(kVelkorHandles, handles, 8)     /* the account tells every handle move too */       \
                                      /* (velkor-sim -v) */                               \
    X(kVelkorTimeAxis, timeAxis, 16)  /* the chart against time of day, not position */

// The parts a call gives back: X(name in C, name in the page, number).
#define VELKOR_FOR_EACH_PART(X)                                                                 \
    X(kVelkorResult, result, 0)             /* JSON: status, diagnostics, chart scale, track */ \
                                            /* item places */                                   \
    X(kVelkorAccount, account, 1)           /* the account, as velkor-sim prints it */          \
    X(kVelkorChartSvg, chart, 2)            /* as velkor-sim --chart writes it */               \
    X(kVelkorTraceCsv, trace, 3)            /* as velkor-sim --trace writes it */               \
    X(kVelkorRecordingText, recording, 4)   /* as velkor-sim --record writes it */              \
    X(kVelkorSamples, samples, 5)           /* the frames the pointer tells of, four */         \
                                            /* doubles each: position m, time ms, speed */      \
                                            /* km/h, permitted km/h (web/hover_frames.h) */     \
    X(kVelkorCheckResults, checkResults, 6) /* the runs' results, each framed by its */         \
                                            /* length (sim/check/result_codec.h) */             \
    X(kVelkorReportText, reportText, 7)     /* the check's report as velkor-sim check */        \
                                            /* prints it */                                     \
    X(kVelkorReportMarkdown, reportMarkdown, 8) /* as check --report FILE.md writes it */       \
    X(kVelkorReportJson, reportJson, 9)         /* as check --report FILE.json writes it */     \
    X(kVelkorEnvelopeSvg, envelope, 10)         /* as velkor-sim check --chart writes it */
