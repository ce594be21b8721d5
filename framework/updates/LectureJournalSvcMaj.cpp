/*
 * Turns the journal's XML into a list of entries in document order. An entry with a "metainfo"
 * attribute gets an event object that reads its own attributes and supplies the text; the others
 * take their text from "MESSAGE". Category, status and date are read the same way for both kinds.
 * A null document gives an empty list.
 */
#include "framework/updates/LectureJournalSvcMaj.h"

#include <pugixml.hpp>

#include "framework/core/Exceptions.h"

std::vector<TypeEntreeJournalSvcMaj> LireJournalSvcMaj(IDOMDocument* ADocument)
{
  std::vector<TypeEntreeJournalSvcMaj> r;
  if (!ADocument) return r;
  for (pugi::xpath_node n : ADocument->Noeud().select_nodes("//EVENT"))
  {
    const pugi::xml_node e = n.node();
    TypeEntreeJournalSvcMaj entree;
    const pugi::xml_attribute meta = e.attribute("metainfo");
    if (meta)
    {
      entree.Evenement = CreerEvenementSvcMaj(meta.as_string());
      // Without an object there is nothing to read the attributes into, so the entry is dropped
      // before it reaches the list.
      if (!entree.Evenement) continue;
      try
      {
        entree.Evenement->DeserialiserDepuisXml(e);
      }
      catch (const EConvertError&)
      {
        // A field the service wrote in a form we cannot read: that entry only is lost.
        continue;
      }
      entree.Texte = entree.Evenement->GetTexte();
    }
    else
      entree.Texte = e.child("MESSAGE").text().as_string();
    for (pugi::xml_node c : e.children("CATEGORIE")) entree.Categories.push_back(c.text().as_string());
    // A missing or non-numeric status reads as 0.
    entree.Statut = e.child("STATUT").text().as_int();
    entree.Date = e.child("DATE").text().as_string();
    r.push_back(std::move(entree));
  }
  return r;
}
