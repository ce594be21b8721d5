/*
 * Loads libcurl at run time and fills a table of typed function pointers. Curl() is the way in:
 * its first call opens the library and looks up each function, and later calls reuse that stored
 * result, whether table or error.
 */
#include "framework/transport/BibliothequeCurl.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "framework/transport/ExceptionWinhttp.h"

#ifndef KV_SONAME_CURL
#define KV_SONAME_CURL "libcurl.so.4"
#endif

namespace
{
struct TCurlOuvert
{
  TFonctionsCurl Fonctions{};
  std::string Erreur;  // empty once every function is found
};

const TCurlOuvert& CurlOuvert()
{
  // A function-local static: opened once, whichever thread asks first.
  static const TCurlOuvert ouvert = [] {
    TCurlOuvert r;
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // curl's symbols out of other libraries' lookups.
    void* bibliotheque = ::dlopen(KV_SONAME_CURL, RTLD_NOW | RTLD_LOCAL);
    if (!bibliotheque)
    {
      const char* raison = ::dlerror();
      r.Erreur = std::string(KV_SONAME_CURL) + " : " + (raison ? raison : "introuvable");
      return r;
    }
    const auto trouver = [&](auto& AFonction, const char* ANom) {
      // After one missing function the rest are skipped, so the error names the first.
      if (!r.Erreur.empty()) return;
      void* symbole = ::dlsym(bibliotheque, ANom);
      if (!symbole)
        r.Erreur = std::string(KV_SONAME_CURL) + " : " + ANom + " absente";
      else
        AFonction = reinterpret_cast<std::remove_reference_t<decltype(AFonction)>>(symbole);
    };
    TFonctionsCurl& f = r.Fonctions;
    trouver(f.GlobalInit, "curl_global_init");
    trouver(f.EasyInit, "curl_easy_init");
    trouver(f.EasyCleanup, "curl_easy_cleanup");
    trouver(f.EasySetopt, "curl_easy_setopt");
    trouver(f.EasyGetinfo, "curl_easy_getinfo");
    trouver(f.MultiInit, "curl_multi_init");
    trouver(f.MultiCleanup, "curl_multi_cleanup");
    trouver(f.MultiAddHandle, "curl_multi_add_handle");
    trouver(f.MultiRemoveHandle, "curl_multi_remove_handle");
    trouver(f.MultiPerform, "curl_multi_perform");
    trouver(f.MultiPoll, "curl_multi_poll");
    trouver(f.MultiWakeup, "curl_multi_wakeup");
    trouver(f.MultiInfoRead, "curl_multi_info_read");
    trouver(f.SlistAppend, "curl_slist_append");
    trouver(f.SlistFreeAll, "curl_slist_free_all");
    return r;
  }();
  return ouvert;
}
}  // namespace

const TFonctionsCurl& Curl()
{
  const TCurlOuvert& ouvert = CurlOuvert();
  // The failure is stored, not thrown, during the static's initialisation; a throw there would
  // make each call try the loading again.
  if (!ouvert.Erreur.empty()) throw EExceptionWinhttp(ERREUR_HTTP_ERREUR_INTERNE, ouvert.Erreur);
  return ouvert.Fonctions;
}
