/*
 * Binds the option records to the table-driven wrappers. The console's own set is described by a
 * field table and works on the global record named in its group declaration. The two other
 * wrappers hand the base class a record of their own, so each instance has separate values.
 */
#include "console/framework/OptionsConsole.h"

#include <iterator>
#include <memory>

KV_CLASSE_IMPL(TOptionsWrapperAdminServeur)
KV_CLASSE_IMPL(TOptionsWrapperLibrairiesAS)
KV_CLASSE_IMPL(TOptionsWrapperCommunProduitsAS)

const TypeOptionsAdminServeur OptionsAdminServeurDefaut{};
TypeOptionsAdminServeur OptionsAdminServeur{};

namespace
{
// Each accessor casts the untyped pointer to TypeOptionsAdminServeur, so it must be given a record
// of exactly that type.
const TDeclChampOption ChampsAdminServeur[] = {
    {"debug", goBooleen, "active le mode de debug", nullptr,
     [](void* R) -> void* { return &static_cast<TypeOptionsAdminServeur*>(R)->debug; }},
    {"ForcerVisibiliteBarre", goBooleen, "Force la visibilité de la barre de contrôle", nullptr,
     [](void* R) -> void* { return &static_cast<TypeOptionsAdminServeur*>(R)->ForcerVisibiliteBarre; }},
    {"MotDePasseCertificatsRessource", goChaine, "Mot de passe chiffré des certificats intégrés (vide : celui de la construction)",
     nullptr, [](void* R) -> void* { return &static_cast<TypeOptionsAdminServeur*>(R)->MotDePasseCertificatsRessource; }},
};

// The initialiser is run for its side effect: it registers the factory during static
// initialisation.
const bool g_adminServeurDeclare = [] {
  TOptionsWrapper::Declarer([] { return std::unique_ptr<TOptionsWrapper>(new TOptionsWrapperAdminServeur()); });
  return true;
}();
}  // namespace

const TDeclGroupeOptions& DeclOptionsAdminServeur()
{
  static const TDeclGroupeOptions g{{{"Options Admin Serveur"}}, ChampsAdminServeur, std::size(ChampsAdminServeur),
                                    &OptionsAdminServeur, &OptionsAdminServeurDefaut};
  return g;
}

TOptionsWrapperAdminServeur::TOptionsWrapperAdminServeur() : TOptionsWrapperTable(DeclOptionsAdminServeur()) {}

TOptionsWrapperLibrairiesAS::TOptionsWrapperLibrairiesAS()
    : TOptionsWrapperTable(DeclOptionsLibrairies(), &FOptionsLibrairies)
{
  // The base constructor gets the address of a member that is not built yet, so this call must
  // stay in the body, where the member holds its defaults.
  Initialiser();
}

TOptionsWrapperCommunProduitsAS::TOptionsWrapperCommunProduitsAS()
    : TOptionsWrapperTable(DeclOptionsCommunProduits(), &FOptionsCommunProduit)
{
  Initialiser();
}
