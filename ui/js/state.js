// The one shared client state. Pages read it; the shell keeps it current.
export const state = {
  status: null,
  settings: {},
  levels: [],
  vehicles: [],
  levelById: new Map(),
  game: { phase: 'idle' },
  page: '',
};

// Carries a "game" event whenever the game phase changes.
export const bus = new EventTarget();

// Rebuilds the lookup map after the catalogue lists changed.
export function indexCatalogue() {
  state.levelById = new Map(state.levels.map((l) => [String(l.id).toLowerCase(), l]));
}

export const levelOf = (id) => (id ? state.levelById.get(String(id).toLowerCase()) : undefined);
