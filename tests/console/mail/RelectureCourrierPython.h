// A mail as received, read back by python3's email parser (the standard library's strict
// reading of RFC 5322 and MIME): what it found, one "key=value" per line.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace relecture_courrier_python
{
// Keys: defauts (count of defects), type, multipart, parties (content types), sujet
// (decoded), a (display name|address, ...), id (Message-ID), html (content, one line).
inline std::map<std::string, std::string> LireParPython(const std::string& AMail)
{
  const std::filesystem::path dossier =
      std::filesystem::temp_directory_path() / ("relecture_courrier_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dossier);
  std::ofstream(dossier / "mail.eml", std::ios::binary) << AMail;
  std::ofstream(dossier / "lire.py") << R"(
import sys, email, email.policy
m = email.message_from_bytes(open(sys.argv[1] + '/mail.eml', 'rb').read(), policy=email.policy.default)
print('defauts=%d' % len(m.defects))
print('type=' + m.get_content_type())
print('multipart=%s' % m.is_multipart())
parties = list(m.iter_parts()) if m.is_multipart() else [m]
print('parties=' + ','.join(p.get_content_type() for p in parties))
print('sujet=' + str(m['Subject']))
print('a=' + ','.join(a.display_name + '|' + a.addr_spec for a in m['To'].addresses))
print('id=' + str(m['Message-ID']))
print('html=' + parties[0].get_content().replace('\r', '').replace('\n', ' '))
)";
  const std::string commande = "python3 " + (dossier / "lire.py").string() + " " + dossier.string();
  std::map<std::string, std::string> r;
  if (FILE* sortie = ::popen(commande.c_str(), "r"))
  {
    char ligne[8192];
    while (std::fgets(ligne, sizeof ligne, sortie))
    {
      std::string l(ligne);
      if (!l.empty() && l.back() == '\n') l.pop_back();
      const std::size_t egal = l.find('=');
      if (egal != std::string::npos) r[l.substr(0, egal)] = l.substr(egal + 1);
    }
    EXPECT_EQ(::pclose(sortie), 0) << commande;
  }
  std::filesystem::remove_all(dossier);
  return r;
}

// The data smtp-sink dumped, its own X- headers left out.
inline std::string DonneesSmtpSink(const std::string& ATransaction)
{
  std::size_t p = 0;
  while (ATransaction.compare(p, 2, "X-") == 0)
  {
    const std::size_t fin = ATransaction.find('\n', p);
    if (fin == std::string::npos) return {};
    p = fin + 1;
  }
  return ATransaction.substr(p);
}
}  // namespace relecture_courrier_python
