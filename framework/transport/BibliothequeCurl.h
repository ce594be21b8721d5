// libcurl, opened at the first HTTP request rather than when the program starts: some twenty
// libraries come with it (TLS, Kerberos, LDAP, SSH, IDN, compression), whose loading, symbol
// binding and initialisation a program that asks for no page (the console at its start, a
// relay without update or proxy work) would pay for nothing. The functions the HTTP client
// calls, typed from curl's own header. Thread-safe; the library stays open to the process's end.
#pragma once

#include <curl/curl.h>

struct TFonctionsCurl
{
  decltype(&::curl_global_init) GlobalInit;
  decltype(&::curl_easy_init) EasyInit;
  decltype(&::curl_easy_cleanup) EasyCleanup;
  decltype(&::curl_easy_setopt) EasySetopt;
  decltype(&::curl_easy_getinfo) EasyGetinfo;
  decltype(&::curl_multi_init) MultiInit;
  decltype(&::curl_multi_cleanup) MultiCleanup;
  decltype(&::curl_multi_add_handle) MultiAddHandle;
  decltype(&::curl_multi_remove_handle) MultiRemoveHandle;
  decltype(&::curl_multi_perform) MultiPerform;
  decltype(&::curl_multi_poll) MultiPoll;
  decltype(&::curl_multi_wakeup) MultiWakeup;
  decltype(&::curl_multi_info_read) MultiInfoRead;
  decltype(&::curl_slist_append) SlistAppend;
  decltype(&::curl_slist_free_all) SlistFreeAll;
};

// libcurl's functions, the library opened at the first call. Raises EExceptionWinhttp (the
// client's internal error, naming the library and the loader's reason) when it cannot be
// opened or lacks one of them; each later call raises the same.
const TFonctionsCurl& Curl();
