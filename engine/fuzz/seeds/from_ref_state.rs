#[derive(Clone)]
pub struct AppState {
    pool: Pool,
    pub config: Config,
    name: &'static str,
    #[from_ref(skip)]
    signing_key: Key,
}
