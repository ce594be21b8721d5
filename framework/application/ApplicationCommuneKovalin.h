// The start checks common to the maker's programs, and the journals they share.
#pragma once

#include "framework/application/ApplicationKovalinBoucle.h"

class IDossierSpecial;

KV_RESOURCESTRING(ApplicationCommuneKovalin_RS_VersionMinimale,
                  "Ce programme nécessite au minimum Windows 10 / Windows Serveur 2016")
KV_RESOURCESTRING(ApplicationCommuneKovalin_RS_ReconfigurationWine,
                  "Wine a été reconfiguré et l'application va s'arrêter.\r\nVeuillez ensuite patenter quelques "
                  "secondes puis la relancer.")
KV_RESOURCESTRING(ApplicationCommuneKovalin_RS_CapacitesMsXmlInsuffisantes,
                  "Microsoft XML Core Services (MSXML) est introuvable ou trop ancien.\r\nVeuillez effectuer les "
                  "mises à jour Windows, y compris les mises à jour facultatives, ou téléchargez une version plus "
                  "récente de MSXML depuis https://www.microsoft.com.")
KV_RESOURCESTRING(ApplicationCommuneKovalin_RS_EchecLecturePaysDistribution, "Installation incorrecte.")

// The administration event journal belongs to a higher layer: it installs here the
// routine that makes one from the special folders (nil: none is registered).
inline constexpr TGUID IID_IAdminJournalEvenement = TGUID::Parse("{24A6FF4A-5EB8-4B68-8A9A-7972CABB2CAF}");
using TypeCreateurAdminJournalEvenement = TRef<IInterface> (*)(IDossierSpecial* ADossierSpecial);
void DefinirCreateurAdminJournalEvenement(TypeCreateurAdminJournalEvenement ACreateur);

// The registry of published endpoints comes from the peers layer, which installs here the
// routine that makes one (nil: none is registered).
inline constexpr TGUID IID_IGestionnaireInterlocuteurs = TGUID::Parse("{6AAF7AC2-78F7-4884-A0F7-A18F86661A73}");
using TypeCreateurGestionnaireInterlocuteurs = TRef<IInterface> (*)();
void DefinirCreateurGestionnaireInterlocuteurs(TypeCreateurGestionnaireInterlocuteurs ACreateur);

// Raises the XML-capability error when the XML layer cannot do what the settings need.
void VerifierCapacitesXml();

class TApplicationCommuneKovalin : public TApplicationKovalinBoucle
{
  KV_CLASSE(TApplicationCommuneKovalin, TApplicationKovalinBoucle)
  using TApplicationKovalinBoucle::TApplicationKovalinBoucle;

  virtual std::string InformationSupplementaire() { return {}; }

protected:
  void Initialiser() override;
  void Finaliser() override;
};
