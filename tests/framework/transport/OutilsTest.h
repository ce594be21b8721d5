// Helpers shared by the transport tests: temporary folders, files and running
// the openssl command.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace outils
{
using Octets = std::vector<std::uint8_t>;

class DossierTemporaire
{
public:
  DossierTemporaire()
  {
    std::string modele = (std::filesystem::temp_directory_path() / "kvtransportXXXXXX").string();
    // mkdtemp rewrites the six X characters in place, hence the mutable string; without a folder
    // no test could continue.
    if (!mkdtemp(modele.data())) std::abort();
    FChemin = modele;
  }
  ~DossierTemporaire()
  {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec, so the destructor does not
    // throw for it.
    std::filesystem::remove_all(FChemin, ec);
  }
  const std::filesystem::path& Chemin() const { return FChemin; }
  std::string operator/(const std::string& ANom) const { return (FChemin / ANom).string(); }

private:
  std::filesystem::path FChemin;
};

inline void Ecrire(const std::string& AChemin, const Octets& AOctets)
{
  // Opening truncates a file that already exists but creates no folder, so the parent must be
  // there. Binary mode keeps the bytes as given.
  std::ofstream f(AChemin, std::ios::binary);
  f.write(reinterpret_cast<const char*>(AOctets.data()), static_cast<std::streamsize>(AOctets.size()));
}
inline void EcrireTexte(const std::string& AChemin, const std::string& ATexte)
{
  std::ofstream f(AChemin, std::ios::binary);
  f << ATexte;
}
inline Octets Lire(const std::string& AChemin)
{
  std::ifstream f(AChemin, std::ios::binary);
  return Octets(std::istreambuf_iterator<char>(f), {});
}
inline std::string LireTexte(const std::string& AChemin)
{
  // Goes through Lire, so line ends and zero bytes are kept; a file that cannot be opened reads as
  // an empty string.
  const Octets o = Lire(AChemin);
  return std::string(o.begin(), o.end());
}

// Runs a shell command; returns its standard output, and its exit status in AStatut.
inline std::string Executer(const std::string& ACommande, int* AStatut = nullptr)
{
  std::string sortie;
  FILE* p = popen((ACommande + " 2>/dev/null").c_str(), "r");
  if (!p) return sortie;
  char tampon[4096];
  std::size_t n;
  while ((n = fread(tampon, 1, sizeof tampon, p)) > 0) sortie.append(tampon, n);
  const int s = pclose(p);
  // This is the wait status as pclose returns it, so an exit code of 1 arrives as 256; zero still
  // means success.
  if (AStatut) *AStatut = s;
  return sortie;
}

inline std::string Hexa(const Octets& AOctets, bool AMajuscules = false)
{
  static const char* s_min = "0123456789abcdef";
  static const char* s_maj = "0123456789ABCDEF";
  const char* c = AMajuscules ? s_maj : s_min;
  std::string r;
  for (auto o : AOctets)
  {
    // High half first: 0xA7 gives index 10, then 7, so "a7", or "A7" with the upper-case table.
    r.push_back(c[o >> 4]);
    r.push_back(c[o & 15]);
  }
  return r;
}
template <class C>
inline std::string Hexa(const C& AOctets, bool AMajuscules = false)
{
  // Copying into Octets makes the call pick the non-template overload, which is preferred on an
  // equal match, so this does not recurse.
  return Hexa(Octets(std::begin(AOctets), std::end(AOctets)), AMajuscules);
}

inline bool ProgrammePresent(const std::string& ANom)
{
  int s = 0;
  // The shell's own lookup answers through its status; the printed path is dropped.
  Executer("command -v " + ANom, &s);
  return s == 0;
}
}  // namespace outils
