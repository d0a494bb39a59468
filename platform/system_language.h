// The system language as a Windows language id, from the locale (LC_ALL, LC_MESSAGES,
// LANG): Russian 1049, Ukrainian 1058, everything else English 1033.
#pragma once

int SystemLanguageId();
