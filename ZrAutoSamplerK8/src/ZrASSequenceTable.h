#pragma once
// What the frame asks of a sequence's sample view: the proxy of its
// document and the operations of its sample table. The sample view of each
// program implements it; the frame reaches it through the view widget.
#include <QString>

class ZrASProxy;
class ZrASSample;

class ZrASSequenceTable {
public:
    virtual ~ZrASSequenceTable() = default;

    // The proxy of the view's document.
    virtual ZrASProxy* GetProxy() const = 0;
    // Ends a cell editor left open in the table before a command: its text
    // is taken, or refused with its box (false: the command does not run).
    virtual bool EndEdit() = 0;

    virtual void AddSample() = 0;
    virtual void InsertSample() = 0;
    virtual void DeleteSamples() = 0;
    virtual void ClearSamples() = 0;
    virtual void LoadOrSaveList(bool load) = 0;
    // The next ticked waiting sample, which becomes the current one; null
    // when there is none.
    virtual ZrASSample* GetNextSample() = 0;
    // Ends a cell editor left open on the next sample's row, as a command
    // ends it (false: refused, the sample must not run); one on another row
    // stays open.
    virtual bool EndNextSampleEdit() = 0;
    // Whether the next sample's row holds an open editor, or an edit being
    // taken or refused.
    virtual bool IsNextSampleEdited() const = 0;
    // The sample last handed out; null before the first.
    virtual ZrASSample* GetCurrentSample() const = 0;
    // 1 its run started, 2 finished, 3 back to waiting.
    virtual void SetCurrentRunState(int state) = 0;
    virtual void RefreshCurrentRow() = 0;
    // Rebuilds the grid, with the method list from the store.
    virtual void ReFreshReport() = 0;
    // Writes the automatic list again when a change could not be written;
    // "" when nothing is left unsaved, otherwise what the user reads.
    virtual QString SaveUnsaved() = 0;
};
