/*
 * Turns the outcome of a mail sending, a success count, a failure count and the failed recipients,
 * into French text, a binary stream and, for the second class, XML and a small HTML report. Both
 * result classes share the helpers of the anonymous namespace: Resume picks the sentences from a
 * text table, AvecDestinataires appends the recipients, and EcrireCompteurs and LireCompteurs
 * stream the same fields in the same order. The classes differ in their text table and in the user
 * that TResultatEnvoiCourrier carries through its XML form. Each writer has a mirror reader, so a
 * format change has to be made on both sides.
 */
#include "console/mail/ResultatEnvoiMailServeur.h"

#include <pugixml.hpp>

#include "framework/administration/ConversionsStrictes.h"
#include "framework/application/FormatageResultat.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/transport/Type_LoginChiffre.h"

KV_CLASSE_IMPL_CREABLE(TResultatEnvoiMailServeur, &KvCreerObjet<TResultatEnvoiMailServeur>)
KV_CLASSE_IMPL_CREABLE(TResultatEnvoiCourrier, &KvCreerObjet<TResultatEnvoiCourrier>)

namespace
{
// The texts of one summary: a sending by the server itself, or a batch handed to it.
struct TypeTextesResume
{
  // The members are references to resource strings, not loaded texts: LoadResString runs at each
  // summary, and the strings must outlive the table.
  const TResourceString& UnSucces;
  const TResourceString& NSucces;
  const TResourceString& UnSuccesSurN;
  const TResourceString& SuccesPartiel;
  const TResourceString& EchecPartiel;
};

// Builds one line when the outcome is uniform, two when it is mixed. For S = 1 and E = 2, t is 3:
// the first line is UnSuccesSurN with 3, the second EchecPartiel with 2 and 3. The texts for
// nothing sent and for failures only are common to both tables, hence not taken from ATextes.
std::string Resume(std::int32_t S, std::int32_t E, const TypeTextesResume& ATextes)
{
  const std::int32_t t = S + E;
  // Must come before the E == 0 test, which a total of zero would also satisfy and report as a
  // success.
  if (t == 0) return LoadResString(ResultatEnvoiMailServeur_RS_AucunEnvoi);
  if (E == 0) return t == 1 ? LoadResString(ATextes.UnSucces) : Format(LoadResString(ATextes.NSucces), {t});
  // From here on E is above zero; once this case has returned, both counts are non-zero and the
  // mixed form applies.
  if (S == 0)
    return t == 1 ? LoadResString(ResultatEnvoiMailServeur_RS_UnEchec)
                  : Format(LoadResString(ResultatEnvoiMailServeur_RS_NEchecs_D), {t});
  std::string r = S == 1 ? Format(LoadResString(ATextes.UnSuccesSurN), {t})
                         : Format(LoadResString(ATextes.SuccesPartiel), {S, t});
  r += "\r\n";
  r += E == 1 ? Format(LoadResString(ResultatEnvoiMailServeur_RS_UnEchecSurN_D), {t})
              : Format(LoadResString(ATextes.EchecPartiel), {E, t});
  return r;
}

const TypeTextesResume& TextesCourrier()
{
  // Built once, at the first call; the caller gets a reference that stays valid until the program
  // ends.
  static const TypeTextesResume textes{ResultatEnvoiMailServeur_RS_UnSucces, ResultatEnvoiMailServeur_RS_NSucces_D,
                                       ResultatEnvoiMailServeur_RS_UnSuccesSurN_D,
                                       ResultatEnvoiMailServeur_RS_SuccesPartiel_DD,
                                       ResultatEnvoiMailServeur_RS_EchecPartiel_DD};
  return textes;
}

const TypeTextesResume& TextesServeur()
{
  static const TypeTextesResume textes{
      ResultatEnvoiMailServeur_RS_UnSuccesServeur, ResultatEnvoiMailServeur_RS_NSuccesServeur_D,
      ResultatEnvoiMailServeur_RS_UnSuccesSurNServeur_D, ResultatEnvoiMailServeur_RS_SuccesPartielServeur_DD,
      ResultatEnvoiMailServeur_RS_EchecPartielServeur_DD};
  return textes;
}

std::string AvecDestinataires(std::string AResume, std::int32_t S, std::int32_t E,
                              const TypeDestinatairesEnEchec& ADestinataires)
{
  // Without a failure the recipients are left out, even if the set holds some.
  if (E <= 0 || S + E <= 0) return AResume;
  // A single recipient is put into a sentence of its own; several go under a heading, one per line
  // after a tab.
  if (ADestinataires.size() == 1)
    return AResume + "\r\n" + Format(LoadResString(ResultatEnvoiMailServeur_RS_UnDestinataire_S), {*ADestinataires.begin()});
  AResume += "\r\n" + LoadResString(ResultatEnvoiMailServeur_RS_Destinataires);
  for (const std::string& d : ADestinataires) AResume += "\r\n\t" + d;
  return AResume;
}

void EcrireCompteurs(IFormatter* AFormateur, std::int32_t ANbSucces, std::int32_t ANbEchec,
                     const TypeDestinatairesEnEchec& ADestinataires)
{
  AFormateur->WriteLongint(ANbSucces);
  AFormateur->WriteLongint(ANbEchec);
  // The size goes ahead of the strings because the reader needs it to know how many to take from
  // the stream.
  AFormateur->WriteLongint(static_cast<std::int32_t>(ADestinataires.size()));
  for (const std::string& d : ADestinataires) AFormateur->WriteString(d);
}

// Reads in the exact order of EcrireCompteurs. The counters are overwritten, while the recipients
// are added to those already in the set.
void LireCompteurs(IFormatter* AFormateur, std::int32_t& ANbSucces, std::int32_t& ANbEchec,
                   TypeDestinatairesEnEchec& ADestinataires)
{
  ANbSucces = AFormateur->ReadLongint();
  ANbEchec = AFormateur->ReadLongint();
  const std::int32_t n = AFormateur->ReadLongint();
  for (std::int32_t i = 0; i < n; ++i) ADestinataires.insert(AFormateur->ReadString());
}

// The decimal text of the element's first child; EConvertError when missing or not a number.
std::int32_t EntierPremierEnfant(IDOMElement AElement) { return EntierStrict(AElement.first_child().value()); }
}  // namespace

// ---------------------------------------------------------------------------------------

TResultatEnvoiMailServeur::TResultatEnvoiMailServeur(std::int32_t ANbSucces, std::int32_t ANbEchec,
                                                     TypeDestinatairesEnEchec ADestinataires)
    : FNbSucces(ANbSucces), FNbEchec(ANbEchec), FDestinatairesEnEchec(std::move(ADestinataires))
{
}

std::string TResultatEnvoiMailServeur::GetMessage()
{
  return AvecDestinataires(Resume(FNbSucces, FNbEchec, TextesServeur()), FNbSucces, FNbEchec, FDestinatairesEnEchec);
}

void TResultatEnvoiMailServeur::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // The base part comes first in the stream, and Deserialiser reads it first too; swapping the two
  // calls on one side would shift every later field.
  TResultat::Serialiser(AFormateur, AFormat);
  EcrireCompteurs(AFormateur, FNbSucces, FNbEchec, FDestinatairesEnEchec);
}

void TResultatEnvoiMailServeur::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TResultat::Deserialiser(AFormateur, AFormat);
  LireCompteurs(AFormateur, FNbSucces, FNbEchec, FDestinatairesEnEchec);
}

// ---------------------------------------------------------------------------------------

TResultatEnvoiCourrier::TResultatEnvoiCourrier(std::int32_t AGenreUtilisateur, std::int32_t AIdentUtilisateur,
                                               std::int32_t ANbSucces, std::int32_t ANbEchec,
                                               TypeDestinatairesEnEchec ADestinataires)
    : FGenreUtilisateur(AGenreUtilisateur), FIdentUtilisateur(AIdentUtilisateur), FNbSucces(ANbSucces),
      FNbEchec(ANbEchec), FDestinatairesEnEchec(std::move(ADestinataires))
{
}

// The summary without the recipients, which GetMessage then appends.
std::string TResultatEnvoiCourrier::GetResume() { return Resume(FNbSucces, FNbEchec, TextesCourrier()); }

std::string TResultatEnvoiCourrier::GetMessage()
{
  return AvecDestinataires(GetResume(), FNbSucces, FNbEchec, FDestinatairesEnEchec);
}

// Starts from the failure title in red, and only a non-empty sending without failure switches to
// the finished title in black. A total of zero therefore keeps the failure look. A mixed outcome
// mentions just its failures: 3 successes and 2 failures give EchecPartiel with 2 and 5.
std::string TResultatEnvoiCourrier::GetRapportHTML()
{
  const std::int32_t t = FNbSucces + FNbEchec;
  std::string titre = LoadResString(ResultatEnvoiMailServeur_RS_TitreEchec);
  std::string couleur = "#FF0000";
  std::string texte;
  if (t == 0)
    texte = LoadResString(ResultatEnvoiMailServeur_RS_AucunEnvoi);
  else if (FNbEchec == 0)
  {
    titre = LoadResString(ResultatEnvoiMailServeur_RS_TitreTermine);
    couleur = "#000000";
    texte = t == 1 ? LoadResString(ResultatEnvoiMailServeur_RS_UnSucces)
                   : Format(LoadResString(ResultatEnvoiMailServeur_RS_NSucces_D), {t});
  }
  else if (FNbSucces > 0)
    texte = Format(LoadResString(ResultatEnvoiMailServeur_RS_EchecPartiel_DD), {FNbEchec, t});
  else
    texte = t == 1 ? LoadResString(ResultatEnvoiMailServeur_RS_UnEchec)
                   : Format(LoadResString(ResultatEnvoiMailServeur_RS_NEchecs_D), {t});
  return Format("<p><span style=\"font-size: 24px;font-weight: bold;\">%0:s</span><br/><span style=\"color: "
                "%1:s;\">%2:s</span></p>",
                {titre, couleur, texte});
}

std::string TResultatEnvoiCourrier::GetTexte() { return TexteResultat(this, 0); }

// The user goes into attributes, the counts into child elements. Destinataires and Erreurs are
// written even when they have no content.
void TResultatEnvoiCourrier::EcrireXML(IDOMElement AElement)
{
  AElement.append_attribute("genreUtilisateur").set_value(std::to_string(FGenreUtilisateur).c_str());
  AElement.append_attribute("identUtilisateur").set_value(std::to_string(FIdentUtilisateur).c_str());
  AElement.append_child("NbSucces").append_child(pugi::node_pcdata).set_value(std::to_string(FNbSucces).c_str());
  AElement.append_child("NbEchec").append_child(pugi::node_pcdata).set_value(std::to_string(FNbEchec).c_str());
  IDOMElement destinataires = AElement.append_child("Destinataires");
  // Recipients are not written as plain text but as the hexadecimal form of a TypeLoginChiffre,
  // which LireXML reverses with CreateHexa and Valeur.
  for (const std::string& d : FDestinatairesEnEchec)
    destinataires.append_child("Destinataire")
        .append_child(pugi::node_pcdata)
        .set_value(TypeLoginChiffre::Create(d).EnHexa().c_str());
  IDOMElement erreurs = AElement.append_child("Erreurs");
  // Of each nested result only the message is kept, so its class is lost: LireXML brings it back
  // as a TErreur. Results with an empty message are dropped.
  for (const TRef<IResultat>& r : GetResultats())
  {
    const std::string message = r->GetMessage();
    if (!message.empty()) erreurs.append_child("Erreur").append_child(pugi::node_pcdata).set_value(message.c_str());
  }
}

// Accepts the child elements in any order and ignores unknown names. A missing user attribute
// reads as empty text and raises EConvertError, whereas a missing NbSucces or NbEchec element
// leaves its field unchanged.
void TResultatEnvoiCourrier::LireXML(IDOMElement AElement)
{
  FGenreUtilisateur = EntierStrict(AElement.attribute("genreUtilisateur").value());
  FIdentUtilisateur = EntierStrict(AElement.attribute("identUtilisateur").value());
  for (IDOMElement enfant = AElement.first_child(); enfant; enfant = enfant.next_sibling())
  {
    // In pugixml a processing instruction has a name as well, so the node type is checked before
    // the name is compared.
    if (enfant.type() != pugi::node_element) continue;
    const std::string nom = enfant.name();
    if (nom == "Destinataires")
    {
      for (IDOMElement d = enfant.child("Destinataire"); d; d = d.next_sibling("Destinataire"))
        FDestinatairesEnEchec.insert(TypeLoginChiffre::CreateHexa(d.first_child().value()).Valeur());
    }
    else if (nom == "Erreurs")
    {
      for (IDOMElement e = enfant.child("Erreur"); e; e = e.next_sibling("Erreur"))
      {
        // The try block sits inside the loop so that the errors after an unreadable one are still
        // read. Counters have no such tolerance: a bad number ends the whole reading.
        try
        {
          const std::string message = TXMLUtils::ValeurTexte(e, "", "");
          if (!message.empty()) AjouterResultat(NouveauRef<TErreur>(message).get());
        }
        catch (const Exception&)
        {
          // One unreadable error does not lose the event.
        }
      }
    }
    else if (nom == "NbSucces")
      FNbSucces = EntierPremierEnfant(enfant);
    else if (nom == "NbEchec")
      FNbEchec = EntierPremierEnfant(enfant);
  }
}

void TResultatEnvoiCourrier::SerialiserDansXml(IDOMElement ANoeud) { EcrireXML(ANoeud); }
void TResultatEnvoiCourrier::DeserialiserDepuisXml(IDOMElement ANoeud) { LireXML(ANoeud); }

void TResultatEnvoiCourrier::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // The user travels only in the journal's XML form: the binary form is the batch's.
  TResultat::Serialiser(AFormateur, AFormat);
  EcrireCompteurs(AFormateur, FNbSucces, FNbEchec, FDestinatairesEnEchec);
}

// The user fields keep the values they had, since Serialiser does not write them.
void TResultatEnvoiCourrier::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TResultat::Deserialiser(AFormateur, AFormat);
  LireCompteurs(AFormateur, FNbSucces, FNbEchec, FDestinatairesEnEchec);
}
