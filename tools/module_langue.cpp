// Builds a language module: module_langue OUTPUT VERSION [LANGUAGE=CHAINES_FILE]...
// LANGUAGE is the identifier in hexadecimal (040C); a language given without a file
// gets an empty "CHAINES" text (its texts then come from the program's own).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/application/ModuleLangue.h"
#include "platform/core/Fichiers.h"

int main(int argc, char** argv)
{
  if (argc < 3)
  {
    std::fprintf(stderr, "usage : %s SORTIE VERSION [LANGUE=FICHIER]...\n", argv[0]);
    return 2;
  }
  try
  {
    TModuleLangue m;
    std::vector<std::uint32_t> numeros;
    std::istringstream v(argv[2]);
    for (std::string n; std::getline(v, n, '.');) numeros.push_back(static_cast<std::uint32_t>(std::stoul(n)));
    m.Version = TypeVersion(numeros);
    for (int i = 3; i < argc; ++i)
    {
      const std::string a = argv[i];
      const auto egal = a.find('=');
      const auto langue = static_cast<std::uint16_t>(std::stoul(a.substr(0, egal), nullptr, 16));
      std::string texte;
      if (egal != std::string::npos && egal + 1 < a.size())
      {
        std::ifstream f(a.substr(egal + 1), std::ios::binary);
        if (!f)
        {
          std::fprintf(stderr, "module_langue : %s illisible\n", a.substr(egal + 1).c_str());
          return 1;
        }
        std::ostringstream o;
        o << f.rdbuf();
        texte = o.str();
      }
      m.Chaines.emplace_back(langue, std::move(texte));
    }
    if (!Fichiers::EcrireAtomique(argv[1], m.EnOctets()))
    {
      std::perror(argv[1]);
      return 1;
    }
    return 0;
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "module_langue : %s\n", e.what());
    return 1;
  }
}
