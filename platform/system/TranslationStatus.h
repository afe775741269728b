#pragma once

// Whether the process runs translated (an emulated instruction set). Linux never does; the
// setting below forces the translated code paths so that they can be used and tested.
class TranslationStatus {
 public:
  // Environment setting that forces the answer: "1" or "true" reads as translated.
  static constexpr const char* kForceVariable = "CORVALLE_FORCE_TRANSLATED";

  // The process's answer: false unless the setting forces it.
  static bool IsTranslated();
};
