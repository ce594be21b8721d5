/*
 * Derives the names and the command line of a service from the program version and the identifier
 * of its execution context. The identifier goes into the service name as a checksum and into the
 * command line in clear, so several copies on one machine get their own names and each is started
 * with its own identifier. Two factory functions feed the same class with different name prefixes.
 * The service name is fixed at construction, whereas the display name is composed at each call.
 */
#include "framework/application/ImplParametresServiceNT.h"

#include <cstdio>

#include "framework/core/Format.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/MethodesMathematique.h"

KV_CLASSE_IMPL(TParametresServiceNT)
KV_CLASSE_IMPL(TParametresServicesNTMultiServeur)
KV_CLASSE_IMPL(TParametresServicesNTMultiServeurInfosVORI)

namespace
{
// Reads a missing version number as 0 instead of going past the end. With numbers {2, 5}, index 1
// gives 5 and index 2 gives 0. AInformation must not be null.
std::uint32_t Numero(IInformationApplication* AInformation, std::size_t AIndex)
{
  const TypeVersion v = AInformation->Version();
  return AIndex < v.Numeros.size() ? v.Numeros[AIndex] : 0;
}
}  // namespace

TParametresServiceNT::TParametresServiceNT(IGestionArretApp* AArret, const std::string& ANomService,
                                           const std::string& ADescription, const std::string& AExecutable,
                                           const std::string& AParametres,
                                           const std::vector<std::string>& ADependances, const std::string& ALogin,
                                           const std::string& AMotDePasse)
    : TObjetInterfacable(true), FArret(AArret), FNomService(ANomService), FDescription(ADescription),
      FExecutable(AExecutable), FParametres(AParametres), FDependances(ADependances), FLogin(ALogin),
      FMotDePasse(AMotDePasse)
{
}

// Defined here because the header only declares IGestionArretApp, and releasing FArret needs the
// complete type.
TParametresServiceNT::~TParametresServiceNT() = default;

void TParametresServiceNT::SignalerArret()
{
  // The stop handler is optional: without one, the request does nothing.
  if (FArret) FArret->ArreterApplication(SIGNAL_ARRET_SYSTEME);
}

// The base is initialised before FInformation and FIdentifiant, so its arguments are computed from
// the parameters and not from the fields. With prefix "Ponteral", version 2.5 and checksum 1234 in
// hexadecimal, the name is "Ponteral25Service1234". Changing any of these ingredients changes the
// name, and a service installed under the former name is no longer matched.
TParametresServicesNTMultiServeur::TParametresServicesNTMultiServeur(
    IInformationApplication* AInformation, IGestionArretApp* AArret, const std::string& AIdentifiant,
    const std::string& APrefixeNom, const std::string& APrefixeAffiche, const std::string& ADescription,
    const std::string& AExecutable, const std::vector<std::string>& ADependances, const std::string& ALogin,
    const std::string& AMotDePasse)
    : TParametresServiceNT(AArret,
                           Format("%s%d%dService%x", {APrefixeNom, Numero(AInformation, 0), Numero(AInformation, 1),
                                                      TMethodesMathematique::Crc32_Old(AIdentifiant)}),
                           ADescription, AExecutable, Format(" -Serveur \"%s\"", {AIdentifiant}), ADependances, ALogin,
                           AMotDePasse),
      FInformation(AInformation), FIdentifiant(AIdentifiant), FPrefixeAffiche(APrefixeAffiche)
{
}

std::string TParametresServicesNTMultiServeur::NomAffiche()
{
  // ComplementNom is virtual and pure at this level, which is one reason to compose this text on
  // demand and not in the constructor.
  return Format("%s %d%d %s (%x)", {FPrefixeAffiche, Numero(FInformation.get(), 0), Numero(FInformation.get(), 1),
                                    ComplementNom(), TMethodesMathematique::Crc32_Old(FIdentifiant)});
}

TParametresServicesNTMultiServeurInfosVORI::TParametresServicesNTMultiServeurInfosVORI(
    IInformationApplication* AInformation, IGestionArretApp* AArret, const std::string& AIdentifiant,
    const std::string& APrefixeNom, const std::string& APrefixeAffiche, const std::string& ADescription,
    const std::string& AExecutable, const std::vector<std::string>& ADependances, const std::string& ALogin,
    const std::string& AMotDePasse, const std::string& AComplement)
    : TParametresServicesNTMultiServeur(AInformation, AArret, AIdentifiant, APrefixeNom, APrefixeAffiche, ADescription,
                                        AExecutable, ADependances, ALogin, AMotDePasse),
      FComplement(AComplement)
{
}

// Leaves out the checksum that the inherited version adds, because both factories already put it
// in the complement. With version 2.5 and complement " (1234)" the result is "Zororo Mirelto 25
// (1234)"; the second space comes from the complement.
std::string TParametresServicesNTMultiServeurInfosVORI::NomAffiche()
{
  return Format("%s %d%d %s", {FPrefixeAffiche, Numero(FInformation.get(), 0), Numero(FInformation.get(), 1),
                               ComplementNom()});
}

TRef<IParametresServicesNT> InstancierParametresServiceNTZororo(IInformationApplication* AInformation,
                                                               IGestionArretApp* AArret, IContexteExecution* AContexte,
                                                               const std::string& AExecutable,
                                                               const std::string& ALogin,
                                                               const std::string& AMotDePasse)
{
  // One identifier feeds the service name, the -Serveur argument and the suffix of the display
  // name, so the three always refer to the same context. AContexte must not be null.
  const std::string id = AContexte->Identifiant();
  return TRef<IParametresServicesNT>(NouveauRef<TParametresServicesNTMultiServeurInfosVORI>(
      AInformation, AArret, id, "ZororoMIRELTO", "Zororo Mirelto",
      LoadResString(InstanciateursCommunsZororoMir_RS_DescriptionServiceNTServeur), AExecutable,
      std::vector<std::string>{}, ALogin, AMotDePasse,
      Format(" (%x)", {TMethodesMathematique::Crc32_Old(id)})));
}

TRef<IParametresServicesNT> InstancierParametresServicesNTPonteral(IInformationApplication* AInformationApplication,
                                                                  IGestionArretApp* AGestionArret,
                                                                  IContexteExecution* AContexteExecution,
                                                                  const std::string& AExecutable,
                                                                  const std::string& ALogin, const std::string& AMotDePasse)
{
  // The identifier, not a display text: the service's command line gives it back as
  // "-Serveur" so that the started relay is the same copy.
  const std::string id = AContexteExecution->Identifiant();
  // Sixteen bytes are enough: a space, two parentheses, at most 8 hexadecimal digits and the final
  // zero make 12. The %x of snprintf writes lower-case digits without leading zeros, so 0xAB12
  // gives " (ab12)".
  char suffixe[16];
  std::snprintf(suffixe, sizeof suffixe, " (%x)", static_cast<unsigned>(TMethodesMathematique::Crc32_Old(id)));
  // Differs from the function above in the name prefix and in how the suffix is formatted. The
  // service names therefore differ for the same context, and installation and lookup must go
  // through the same function.
  return TRef<IParametresServicesNT>(NouveauRef<TParametresServicesNTMultiServeurInfosVORI>(
      AInformationApplication, AGestionArret, id, "Ponteral", "Zororo Mirelto",
      LoadResString(InstanciateursCommunsZororoMir_RS_DescriptionServiceNTServeur), AExecutable,
      std::vector<std::string>{}, ALogin, AMotDePasse, suffixe));
}
